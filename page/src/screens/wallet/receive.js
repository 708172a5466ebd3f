// The receive card (QR code and text of the address to receive on: the main one, or the last one
// "New address" handed out) and the address card's copy button.
import { ACCT } from '../../state/account.js';
import { $, toast } from '../../lib/dom.js';
import { newReceiveAddress } from '../../state/scan.js';
import { qrMatrix } from '../../../wallet/wallet.js';

const QUIET_MODULES = 2;

// The code of the last address drawn: encoding it is the slow part (tens of milliseconds), so a
// redraw of the same address only paints it again.
let kept = { text: null, matrix: null };

function matrixOf(text) {
  if (kept.text !== text) kept = { text, matrix: qrMatrix(text, 'M') };
  return kept.matrix;
}

/**
 * Draws the level-M QR code of `text` into w-qr, a white quiet zone of 2 modules around it. It
 * paints on every call: the canvas may have been cleared while the card was out of view (lock,
 * another screen), and a kept picture would then stay a dark square.
 */
export function drawQR(text) {
  const canvas = $('w-qr');
  const g = canvas.getContext('2d');
  g.fillStyle = '#ffffff';
  g.fillRect(0, 0, canvas.width, canvas.height);
  let matrix;
  try {
    matrix = matrixOf(text);
  } catch {
    g.fillStyle = '#63768a';
    g.font = '11px sans-serif';
    g.fillText('QR error', 8, 20);
    return;
  }
  const s = canvas.width / (matrix.size + 2 * QUIET_MODULES);
  const side = Math.ceil(s);
  g.fillStyle = '#04140f';
  matrix.rows.forEach((row, y) => row.forEach((dark, x) => {
    if (dark) g.fillRect(Math.floor((x + QUIET_MODULES) * s), Math.floor((y + QUIET_MODULES) * s), side, side);
  }));
}

/** Puts the main address on the clipboard; says it is copied only once the clipboard took it. */
export async function copyAddr() {
  if (!ACCT) return;
  try {
    await navigator.clipboard.writeText(ACCT.primaryAddr);
    toast('Address copied.');
  } catch {
    toast('Copy failed: the clipboard did not take the address. Select it and copy it by hand.', 'err');
  }
}

/** The receive card for the open account: the address handed out last this session, else the main one. */
export function showReceive(acct) {
  const addr = acct.shownAddr ?? acct.primaryAddr;
  $('w-recv-addr').textContent = addr;
  $('w-new-addr').hidden = acct.type !== 'hd';
  drawQR(addr);
}

export function bindReceive() {
  $('w-copy-btn').addEventListener('click', copyAddr);
  $('w-new-addr').addEventListener('click', () => {
    if (newReceiveAddress()) toast('New receive address shown. Your main address stays the one for mining and Earn.');
  });
}

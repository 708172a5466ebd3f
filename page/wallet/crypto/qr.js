// The receive card's QR code, as a matrix of modules the page draws itself.
import qrcode from 'qrcode-generator';

/**
 * QR code modules of a text: byte mode (low 8 bits of each character), smallest version that
 * holds it, mask by penalty. Gives { size, rows } with rows[y][x] true for a dark module.
 */
export function qrMatrix(text, level = 'M') {
  const qr = qrcode(0, level);
  qr.addData(text, 'Byte');
  qr.make();
  const size = qr.getModuleCount();
  const rows = Array.from({ length: size }, (_, y) => Array.from({ length: size }, (_, x) => qr.isDark(y, x)));
  return { size, rows };
}

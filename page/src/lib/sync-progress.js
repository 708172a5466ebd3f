// Where a syncing node stands, read from a node_status answer, and the node cards' label, dot and
// progress bar that show it. The label beside each bar keeps the host's own phase text.
import { $, setDot, setText } from './dom.js';

// A node syncs through these phases in this order; each owns a slice of the bar [start, end).
const PHASES = [
  { phase: 'proof', start: 0, end: 0.05 }, // "validating proof"
  { phase: 'headers', start: 0.05, end: 0.65 }, // "NN% headers"
  { phase: 'state', start: 0.65, end: 0.85 }, // "downloading state"
  { phase: 'virtual', start: 0.85, end: 0.95 }, // "resolving virtual"
];
const DETAIL_PHASE = { 'validating proof': 'proof', 'downloading state': 'state', 'resolving virtual': 'virtual' };

/**
 * { phase, fraction } for a node_status answer: phase "starting" (running, no phase logged yet),
 * one of the PHASES, or "synced" (fraction 1); null when no node runs.
 */
export function syncProgress(status) {
  if (status?.running !== true) return null;
  if (status.synced === true) return { phase: 'synced', fraction: 1 };
  const detail = typeof status.detail === 'string' ? status.detail : '';
  let phase = DETAIL_PHASE[detail];
  let within = 0;
  if (!phase && detail.endsWith('% headers')) {
    phase = 'headers';
    // The host passes the node's bracketed text through: "37% headers", "12%% headers", "% headers".
    const percent = Number(/^\s*(\d+(?:\.\d+)?)/.exec(detail)?.[1] ?? 0);
    within = Math.min(percent, 100) / 100;
  }
  const slice = PHASES.find((p) => p.phase === phase);
  if (!slice) return { phase: 'starting', fraction: 0 };
  return { phase, fraction: slice.start + (slice.end - slice.start) * within };
}

/** Fills the progress bar `id` from a node_status answer; hidden while no node runs. A missing bar is skipped. */
export function showSyncProgress(id, status) {
  const bar = $(id);
  if (!bar) return;
  const progress = syncProgress(status);
  if (bar.hidden !== !progress) bar.hidden = !progress;
  if (!progress) return;
  if (bar.value !== progress.fraction) bar.value = progress.fraction;
  if (bar.dataset.phase !== progress.phase) bar.dataset.phase = progress.phase;
}

/** Writes a node card (its label, dot and bar, given by element id) from a node_status answer (null: no answer). */
export function showNodeCard({ label, dot, bar }, status) {
  let text = 'Not running';
  let colour = 'r';
  if (status?.running === true && status.synced === true) {
    text = 'Synced';
    colour = 'g';
  } else if (status?.running === true) {
    text = status.detail ? `Syncing · ${status.detail}` : 'Syncing…';
    colour = 'a';
  }
  setText(label, text);
  setDot(dot, colour);
  showSyncProgress(bar, status);
}

// Resume on launch: with the setting on, the roles that ran when the app quit start again, the node at
// once and the miners once a wallet is open (their rewards need a home). What it waits for is told to
// the listeners (the Mining screen shows it).
import { isDesktop } from '../host/bridge.js';
import { startNetworkNode, startPoolMiner, startSoloMiner, startStratum } from '../host/commands.js';
import { MINER_ROLE, MINING_ROLES, NODE_ROLE, POOL_ROLE, STRATUM_ROLE } from '../host/roles.js';
import { roleName } from '../lib/role-names.js';
import { signal } from '../lib/signal.js';
import { ACCT, onAccountChange } from './account.js';
import { nodeEnsure, startChild } from './children.js';
import { miningSettings } from './mining-settings.js';
import { pollMining } from './mining.js';
import { startSyncPoll } from './node.js';
import { takeLastRun } from './running-record.js';

export const RESUME_TEXTS = {
  waitWallet: 'Mining resumes once your wallet is open: unlock it on the Wallet screen.',
  poolPassword: 'The pool engine was not resumed: its password is not kept. Enter it on the Pool view and press "Start engine".',
  failed: (role, reason) => `Could not resume the ${role}: ${reason}`,
  resumed: (roles) => `Resumed from the last session: ${roles.map(roleName).join(', ')}.`,
};

const notesChange = signal();
let notes = [];

/** fn(notes: texts) at once and whenever what resume waits for or ran into changes; gives its off. */
export function onResumeNotes(fn) {
  const off = notesChange.on(fn);
  fn(notes);
  return off;
}

function setNotes(next) {
  notes = next;
  notesChange.emit(notes);
}

/** How each role in the record is started again; a record that cannot be followed gives null. */
function starter(role, how) {
  switch (role) {
    case MINER_ROLE:
      return typeof how?.address === 'string' ? () => startSoloMiner(how.address) : null;
    case STRATUM_ROLE:
      return () => startStratum();
    case POOL_ROLE:
      return typeof how?.path === 'string' && Array.isArray(how.args) && how.args.every((a) => typeof a === 'string')
        ? () => startPoolMiner(how.path, how.args)
        : null;
    default:
      return null;
  }
}

/** Starts `role` again as `how` says: null when it started, else what the user is told. */
async function resumeRole(role, how) {
  const start = starter(role, how);
  if (!start) return role === POOL_ROLE && how?.needsPassword ? RESUME_TEXTS.poolPassword : RESUME_TEXTS.failed(roleName(role), 'how it was started was not kept.');
  try {
    await startChild(role, start, how);
  } catch (e) {
    return RESUME_TEXTS.failed(roleName(role), typeof e === 'string' ? e : e?.message ?? String(e));
  }
  return null;
}

async function resumeNode(how) {
  if (how?.mode === 'public-pruned' || how?.mode === 'public-archival') {
    const archival = how.mode === 'public-archival';
    try {
      await startChild(NODE_ROLE, () => startNetworkNode(archival), how);
    } catch (e) {
      return RESUME_TEXTS.failed(roleName(NODE_ROLE), String(e));
    }
    return null;
  }
  await nodeEnsure();
  return null;
}

/** Starts again what ran at the last quit, when the user chose so, and says what it brought back.
 *  Call once, at start: the record of the last session is taken either way. */
export async function resumeOnLaunch() {
  const record = takeLastRun();
  if (!isDesktop || !miningSettings().resume) return;
  const miners = MINING_ROLES.filter((role) => role in record);
  const problems = [];
  const resumed = [];
  const told = () => [...(resumed.length ? [RESUME_TEXTS.resumed(resumed)] : []), ...problems];
  if (NODE_ROLE in record || miners.some((r) => r !== POOL_ROLE)) {
    const problem = await resumeNode(record[NODE_ROLE]);
    if (problem) problems.push(problem);
    else resumed.push(NODE_ROLE);
  }
  if (!miners.length) {
    setNotes(told());
    return;
  }
  const startMiners = async () => {
    const results = await Promise.all(miners.map((role) => resumeRole(role, record[role])));
    resumed.push(...miners.filter((_, i) => !results[i]));
    problems.push(...results.filter(Boolean));
    setNotes(told());
    pollMining();
    startSyncPoll();
  };
  if (ACCT) {
    await startMiners();
    return;
  }
  setNotes([...told(), RESUME_TEXTS.waitWallet]);
  const off = onAccountChange((acct) => {
    if (!acct) return;
    off();
    startMiners();
  });
}

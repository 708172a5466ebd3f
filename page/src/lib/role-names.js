// What the page's texts call each role: one name per role, in the forms a sentence needs.
import { MINER_ROLE, NODE_ROLE, POOL_ROLE, STRATUM_ROLE } from '../host/roles.js';

const NAMES = Object.freeze({
  [NODE_ROLE]: 'node',
  [MINER_ROLE]: 'solo miner',
  [STRATUM_ROLE]: 'ASIC stratum bridge',
  [POOL_ROLE]: 'pool engine',
});

const capital = (text) => text.charAt(0).toUpperCase() + text.slice(1);

/** "solo miner": the role's name inside a sentence (an unknown role passes as it is). */
export const roleName = (role) => NAMES[role] ?? role;
/** "Solo miner": the role's name as a label. */
export const roleLabel = (role) => capital(roleName(role));
/** "the solo miner" / "The solo miner" (capital: true) */
export const theRole = (role, { capital: upper = false } = {}) => (upper ? 'The ' : 'the ') + roleName(role);

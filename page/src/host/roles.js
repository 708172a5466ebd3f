// The host's children, each named by its role (the host's kRoles, in its order): the `role` of
// logTail, the names the quit question gets and the keys of the page's child records. The only place
// on the page where a role's name is written.
export const NODE_ROLE = 'node';
export const MINER_ROLE = 'miner'; // the solo miner
export const STRATUM_ROLE = 'stratum'; // the ASIC stratum bridge
export const POOL_ROLE = 'pool'; // the user's pool engine

export const ROLES = Object.freeze([NODE_ROLE, MINER_ROLE, STRATUM_ROLE, POOL_ROLE]);
/** The roles that mine: all but the node. */
export const MINING_ROLES = Object.freeze(ROLES.filter((role) => role !== NODE_ROLE));

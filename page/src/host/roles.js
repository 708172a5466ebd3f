// The host's children, each named by its role (the host's kRoles, in its order): the `role` of
// logTail, the names the quit question gets and the keys of the page's child records.
export const ROLES = Object.freeze(['node', 'miner', 'stratum', 'pool']);
/** The roles that mine: all but the node. */
export const MINING_ROLES = Object.freeze(ROLES.filter((role) => role !== 'node'));

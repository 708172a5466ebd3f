// The network node screen.

/** Node and peer polls of this screen; they arrive with the node status commands. */
export function nnPollStart() {}

// The network node screen.

export function bind() {}

/** Starts the node and peer polls of this screen; they arrive with the node screen. */
export function show() {}

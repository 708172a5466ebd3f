// The host's command bridge. Only commands.js calls a command through it; anything may ask isDesktop.

// The host injects its bridge before any page script runs; read it once, the mode never changes.
const host = globalThis.__HOST__;
export const isDesktop = typeof host?.core?.invoke === 'function';
/** Calls a host command; absent in browser mode, where no native command may ever be called. */
export const invoke = isDesktop ? (command, args) => host.core.invoke(command, args) : undefined;

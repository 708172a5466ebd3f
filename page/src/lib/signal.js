// One page event: listeners subscribe with on(fn), which gives the function that unsubscribes them,
// and emit(...args) calls each one in the order it subscribed. Low-level: imports nothing.

/** A new event: { on(fn) → off(), emit(...args) }. */
export function signal() {
  const listeners = new Set();
  return {
    on(fn) {
      // A listener added twice is two subscriptions, each with its own off.
      const entry = (...args) => fn(...args);
      listeners.add(entry);
      return () => listeners.delete(entry);
    },
    emit(...args) {
      // A listener that unsubscribes or subscribes another during the call changes the next emit only.
      for (const fn of [...listeners]) fn(...args);
    },
  };
}

// One call of a poll at a time: a tick that comes while the last one still waits on the host or
// the network is dropped rather than stacked behind it.
export function keepOneInFlight(tick) {
  let inFlight = null;
  return {
    run() {
      if (!inFlight) inFlight = Promise.resolve().then(tick).finally(() => (inFlight = null));
      return inFlight;
    },
  };
}

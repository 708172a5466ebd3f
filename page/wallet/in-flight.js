// Many requests with a few in flight at once: each slot takes the next item as soon as its last one
// is answered, so one slow answer holds up a slot, never a whole batch.

/** fn(item) for every item, at most `limit` at a time; gives the results in the items' order. */
export async function mapInFlight(items, limit, fn) {
  const results = new Array(items.length);
  let next = 0;
  const slot = async () => {
    while (next < items.length) {
      const i = next++;
      results[i] = await fn(items[i]);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, slot));
  return results;
}

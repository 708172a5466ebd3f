// The question the host asks before the window closes while children run: the host calls
// globalThis.__talvoAskQuit(roles) and quits on true, keeps running on false. The user may take their
// time; the host quits anyway only when the page itself stops answering. The words and the dialog are
// the page's, above this floor: the entry hands them in.

/** Offers the host `askQuit(roles)` (a promise of true to quit) as its question; the function's name is the host's. */
export function offerQuitQuestion(askQuit) {
  globalThis.__talvoAskQuit = askQuit;
}

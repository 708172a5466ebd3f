// The page in headless Chromium with its explorer client pointed at a test ledger, and the wallet
// steps the browser suites share.

export const PASSWORD = 'correct horse 9';

/**
 * The suite's page on a fresh tab, its explorer client on `ledgerUrl` with short retry pauses;
 * `prepare(page)` runs before the page loads.
 */
export async function openWallet(t, suite, { ledgerUrl, storage = {}, hash = '#wallet', prepare }) {
  const { page } = await suite.open(t, { hash, storage, prepare });
  await page.evaluate(async (url) => {
    const lib = await import('./wallet.js');
    lib.setExplorerBase(url);
    lib.setDelayScale(0.001);
  }, ledgerUrl);
  return page;
}

/** Runs `action`, then waits for the toast it shows: [text, "ok" | "err"]. */
export async function toastOf(page, action, timeout = 30000) {
  await page.$eval('#toast', (el) => (el.textContent = ''));
  await action();
  await page.waitForFunction(() => document.getElementById('toast').textContent !== '', null, { timeout });
  return page.$eval('#toast', (el) => [el.textContent, el.classList.contains('err') ? 'err' : 'ok']);
}

/** Imports a phrase or a 64-hex key through the import card, the password typed twice; gives its toast. */
export async function importText(page, secret, pass = PASSWORD, repeat = pass) {
  if (!(await page.$eval('#w-import-card', (el) => el.checkVisibility()))) await page.click('#w-show-import');
  await page.fill('#w-impkey', secret);
  await page.fill('#w-imppass', pass);
  await page.fill('#w-imppass2', repeat);
  return toastOf(page, () => page.click('#w-import-btn'), 60000);
}

/**
 * Clicks `selector` and answers the question dialog it opens: a text to type into its field, true to
 * confirm, null to cancel. Resolves once the dialog has closed.
 */
export async function clickAndAnswer(page, selector, answer) {
  await page.click(selector);
  await page.waitForSelector('#modal[open]');
  if (typeof answer === 'string') await page.fill('#modal-input', answer);
  await page.click(answer === null ? '#modal-cancel' : '#modal-ok');
  await page.waitForSelector('#modal:not([open])', { state: 'attached' });
}

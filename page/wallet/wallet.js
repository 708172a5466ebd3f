// The wallet library the page imports: addresses, keys, signing, keystore and explorer client.
// It is also the entry of the signing worker (send-worker.js).
export { PREFIX, MAX_RECIPIENT_CHARS, encodeAddress, decodeAddress, readRecipient, polyMod, convb, xonly, addrFromPriv, validPriv, hex, unhex } from './address.js';
export {
  normMnemonic, makeMnemonic, checkMnemonic, unknownWord, looksLikePhrase, privFromMnemonic, deriveRange, deriveRangeLegacy, clearKeyCache,
} from './keys.js';
export {
  FEE_DRIB, MAX_INPUTS, DAA_PER_SECOND, INSUFFICIENT_MATURE, p2pk, sighashShared, sighash, signInput, splitCoins, sendRequest, buildSendTxHD,
} from './tx.js';
export {
  SIGNING_TIME_LIMIT_MS, SIGNING_TIMED_OUT, setSigningTimeLimit, prepareSigningWorker, signOffThread, buildSendTxOffThread,
} from './send-worker.js';
export { U64_MAX, bjson, exactInt, parseExactJson } from './exact-json.js';
export {
  KEYSTORE_KEY, MAX_WALLETS, setKeystoreStorage, kdf, saveKeystore, loadKeystore, walletIds, hasKeystore, listWallets, keystoreAddr,
  setKeystoreAddr, setBackupDone, knownAddresses, setKnownAddresses, removeKeystore, pwStrength, MAX_WALLET_NAME, findWallet,
  keepFingerprint, renameWallet,
} from './keystore.js';
export {
  HIST_PAGE, LOOKUP_TIMEOUT_MS, COINS_TIMEOUT_MS, MAX_COINS_ANSWER_BYTES, SUBMIT_TIMEOUT_MS, SUBMIT_TIMED_OUT,
  setExplorerBase, setDelayScale, apiGet, getBalance, getBalanceRetry, getUtxos, getDag, getBlueScore, getHistory, submitTx,
} from './explorer.js';
export { MAX_ANSWER_BYTES, fetchBounded } from './bounded-fetch.js';
export { mapInFlight } from './in-flight.js';
export { consolidationPlan, runCoins } from './consolidate.js';
export { CSV_HEADER, accountView, historyCsv, historyFeed } from './history.js';
export { deriveLegacyPriv, qrMatrix, schnorrSigner } from './crypto-bundle.mjs';

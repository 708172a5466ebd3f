// The wallet library the page imports: addresses, keys, signing, keystore and explorer client.
// It is also the entry of the signing worker (send-worker.js).
export { encodeAddress, decodeAddress, polyMod, convb, xonly, addrFromPriv, validPriv, hex, unhex } from './address.js';
export {
  normMnemonic, makeMnemonic, checkMnemonic, looksLikePhrase, privFromMnemonic, deriveRange, deriveRangeLegacy, clearKeyCache,
} from './keys.js';
export { FEE_DRIB, MAX_INPUTS, selectCoins, p2pk, sighashShared, sighash, signInput, buildSendTxHD } from './tx.js';
export { buildSendTxOffThread } from './send-worker.js';
export { bjson, exactInt, parseExactJson } from './exact-json.js';
export { KEYSTORE_KEY, setKeystoreStorage, kdf, saveKeystore, loadKeystore, hasKeystore, keystoreAddr, setKeystoreAddr, pwStrength } from './keystore.js';
export {
  HIST_PAGE, MAX_ANSWER_BYTES, setExplorerBase, setDelayScale, apiGet, getBalance, getBalanceRetry, getUtxos, getDag, getBlueScore, getHistory, submitTx,
} from './explorer.js';
export { deriveLegacyPriv, qrMatrix, schnorrSigner } from './crypto-bundle.mjs';

// The page's local storage records, each named once. Used by the screens that persist settings.
export { KEYSTORE_KEY } from '../../wallet/wallet.js';
export const POOL_KEY = 'talvo_pool_cfg';
export const EARN_KEY = 'talvo_earn';
export const EARN_TOTALS_KEY = 'talvo_earn_totals';
export const MINING_SETTINGS_KEY = 'talvo_mining';
export const NOTIFY_KEY = 'talvo_notify';
export const NOTIFY_AMOUNTS_KEY = 'talvo_notify_amounts';
export const RUNNING_KEY = 'talvo_running';
export const AUTO_LOCK_KEY = 'talvo_autolock';
export const CONSOLIDATION_KEY = 'talvo_consolidation';

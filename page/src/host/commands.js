// The host's commands, one function each, in the order of the host's command table. The only place
// on the page where a command name is written. Each gives the host's promise (absent in browser
// mode: the callers check isDesktop first).
import { invoke } from './bridge.js';

export const startNode = (archival) => invoke('start_node', { archival });
export const stopNode = () => invoke('stop_node', {});
export const nodeStatus = () => invoke('node_status', {});
export const startNetworkNode = (archival) => invoke('start_network_node', { archival });
export const diskFreeGb = () => invoke('disk_free_gb', {});
export const nodePeers = () => invoke('node_peers', {});
export const startSoloMiner = (address) => invoke('start_solo_miner', { address });
export const stopMiner = () => invoke('stop_miner', {});
export const startStratum = () => invoke('start_stratum', {});
export const stopStratum = () => invoke('stop_stratum', {});
export const miningStatus = () => invoke('mining_status', {});
export const startPoolMiner = (engine, args, password = null) => invoke('start_pool_miner', { engine, args, password });
export const stopPoolMiner = () => invoke('stop_pool_miner', {});
/** auth: the bearer key, or null for none. Resolves to the reply body as text. */
export const localHttp = (method, url, body, auth) => invoke('local_http', { method, url, body, auth });
export const lanIp = () => invoke('lan_ip', {});
export const lanAddresses = () => invoke('lan_addresses', {});
export const publicIp = () => invoke('public_ip', {});
/** role: one of host/roles.js. */
export const logTail = (role) => invoke('log_tail', { role });
/** Whether the app starts when the user logs in; rejects where the platform cannot. */
export const startAtLogin = () => invoke('start_at_login', {});
/** Resolves to the new state. */
export const setStartAtLogin = (on) => invoke('set_start_at_login', { on });
/** The platform's chooser of an existing file: resolves to its path, or CHOOSER_CANCELLED. */
export const chooseFile = (title) => invoke('choose_file', { title });
/** Asks where to save (proposing `name`) and writes `text` there: resolves to the path, or CHOOSER_CANCELLED. */
export const saveFile = (title, name, text) => invoke('save_file', { title, name, text });
// The special answers the page reads (the host's host/commands/answers.h).
/** A start's answer when it launched the child (one that already ran answers otherwise). */
export const STARTED = 'started';
/** The answer of a file chooser the user closed without choosing. */
export const CHOOSER_CANCELLED = 'cancelled';

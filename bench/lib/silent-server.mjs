// A local server that takes connections and answers nothing, closing each after `holdMs`: a hung
// runner for the relay benchmarks. Gives { url, close() }.
import { createServer } from 'node:net';

export async function silentServer(holdMs) {
  const sockets = new Set();
  const server = createServer((socket) => {
    sockets.add(socket);
    setTimeout(() => socket.destroy(), holdMs);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close() {
      for (const socket of sockets) socket.destroy();
      server.close();
    },
  };
}

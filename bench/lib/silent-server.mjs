// A local server that takes connections and answers nothing, closing each after `holdMs`: a hung
// runner or address service for the Stop benchmarks. On `port`, or one the system picks. Gives { url, close() }.
import { createServer } from 'node:net';

export async function silentServer(holdMs, port = 0) {
  const sockets = new Set();
  const server = createServer((socket) => {
    sockets.add(socket);
    setTimeout(() => socket.destroy(), holdMs);
  });
  await new Promise((ok) => server.listen(port, '127.0.0.1', ok));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close() {
      for (const socket of sockets) socket.destroy();
      server.close();
    },
  };
}

// Writes a Windows icon file holding the given PNG images as they are (an icon may hold PNG images since
// Windows Vista): `node make-ico.mjs OUT.ico 16.png 32.png ...`, each image square, at most 256 pixels.
import { readFileSync, writeFileSync } from 'node:fs';

const [out, ...pngs] = process.argv.slice(2);
const images = pngs.map((file) => readFileSync(file));
const header = Buffer.alloc(6 + 16 * images.length);
header.writeUInt16LE(0, 0);
header.writeUInt16LE(1, 2);  // an icon
header.writeUInt16LE(images.length, 4);
let offset = header.length;
images.forEach((png, i) => {
  const width = png.readUInt32BE(16);  // the PNG's header chunk
  const height = png.readUInt32BE(20);
  if (width !== height || width > 256) throw new Error(`${pngs[i]}: ${width}x${height} is no icon size`);
  const entry = 6 + 16 * i;
  header.writeUInt8(width % 256, entry);  // 0 stands for 256
  header.writeUInt8(height % 256, entry + 1);
  header.writeUInt16LE(1, entry + 4);  // colour planes
  header.writeUInt16LE(32, entry + 6);  // bits per pixel
  header.writeUInt32LE(png.length, entry + 8);
  header.writeUInt32LE(offset, entry + 12);
  offset += png.length;
});
writeFileSync(out, Buffer.concat([header, ...images]));

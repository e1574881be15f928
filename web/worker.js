// The worker: runs tarvisk and d88info over an image, one job at a time, so that
// the page stays responsive however long a run takes. Before this script come the
// zip writer (fflate), the programs' module (TarviskModule) and their WebAssembly
// in base64 (tarviskWasm), all inlined into the page at build time.
'use strict';

// What a run writes to its two streams, as bytes (tarvisk's messages are
// Shift_JIS, d88info's text UTF-8; the page decodes them), in lines kept in the
// order written across both streams: tarvisk flushes its progress before it
// writes an error, so that is the order a console shows. Past `limit` bytes the
// rest is only counted: a view of many megabytes helps nobody in a page.
class Capture {
  constructor(limit, onLine) {
    this.limit = limit;
    this.onLine = onLine;
    this.lines = [];
    this.pending = [[], []];
    this.kept = 0;
    this.total = 0;
  }
  Write(stream, bytes) {
    this.total += bytes.length;
    const room = Math.max(0, Math.min(bytes.length, this.limit - this.kept));
    this.kept += room;
    let start = 0;
    for (let end = bytes.indexOf(10); end !== -1 && end < room; end = bytes.indexOf(10, start)) {
      this.pending[stream].push(bytes.slice(start, end + 1));
      this.EndLine(stream);
      start = end + 1;
    }
    if (start < room) this.pending[stream].push(bytes.slice(start, room));
  }
  EndLine(stream) {
    const parts = this.pending[stream];
    const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    this.pending[stream] = [];
    const line = { stream, bytes };
    this.lines.push(line);
    if (this.onLine) this.onLine(line);
  }
  // A last line without its line end, and how much was left out.
  Finish() {
    for (const stream of [0, 1]) if (this.pending[stream].length) this.EndLine(stream);
    return { lines: this.lines, total: this.total, kept: this.kept };
  }
}

let capture = null;

// How far into the image the run under way has read, for the page's progress bar.
let progress = null;

class Progress {
  constructor(id, phase) {
    this.id = id;
    this.phase = phase;
    this.farthest = 0;
    this.sent = 0;
  }
  // Sent at most every tenth of a second: enough for a bar, few enough messages.
  Reached(position, size) {
    if (position <= this.farthest || size <= 0) return;
    this.farthest = position;
    const now = Date.now();
    if (now - this.sent < 100) return;
    this.sent = now;
    postMessage({ type: 'progress', id: this.id, phase: this.phase, fraction: position / size });
  }
}

// A read from a File costs the browser a couple of milliseconds whatever its
// size, and the reader reads a 64 KiB window or a 16-byte header at a time: the
// worker reads the image in blocks of 1 MiB and keeps the last few (8 MiB at
// most), which makes a large image's run tens of times faster.
const kBlock = 1 << 20;
class Blocks {
  constructor(count) {
    this.count = count;
    this.reader = new FileReaderSync();
    this.Clear();
  }
  Clear() {
    this.blob = null;
    this.kept = new Map();  // block index to bytes, the least recently used first
  }
  Get(blob, index) {
    if (blob !== this.blob) {
      this.Clear();
      this.blob = blob;
    }
    let block = this.kept.get(index);
    if (block) {
      this.kept.delete(index);
    } else {
      const start = index * kBlock;
      block = new Uint8Array(this.reader.readAsArrayBuffer(blob.slice(start, start + kBlock)));
      if (this.kept.size >= this.count) this.kept.delete(this.kept.keys().next().value);
    }
    this.kept.set(index, block);
    return block;
  }
}
const blocks = new Blocks(8);

function DecodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const ready = TarviskModule({ wasmBinary: DecodeBase64(tarviskWasm) }).then((module) => {
  const FS = module.FS;
  // Standard output and standard error land in the capture of the run under
  // way, a buffer at a time.
  [1, 2].forEach((descriptor, stream) => {
    FS.getStream(descriptor).stream_ops = {
      write: (_, buffer, offset, length) => {
        if (capture) capture.Write(stream, new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length));
        return length;
      },
    };
  });
  // A read of the image goes through a slice of its File, so a large image is
  // never copied into memory whole. A File that can no longer be read (moved or
  // changed since it was chosen) is a read error for the programs, as a failing
  // disk is, not a crash of the run.
  FS.filesystems.WORKERFS.stream_ops.read = (stream, buffer, offset, length, position) => {
    const size = stream.node.size;
    const end = Math.min(size, position + length);
    if (position >= end) return 0;
    const target = new Uint8Array(buffer.buffer, buffer.byteOffset + offset, end - position);
    let at = position;
    try {
      while (at < end) {
        const index = Math.floor(at / kBlock);
        const block = blocks.Get(stream.node.contents, index);
        const from = at - index * kBlock;
        const count = Math.min(block.length - from, end - at);
        if (count <= 0) break;  // the File is shorter than it was
        target.set(block.subarray(from, from + count), at - position);
        at += count;
      }
    } catch (error) {
      throw new FS.ErrnoError(29);  // EIO
    }
    if (progress) progress.Reached(at, size);
    return at - position;
  };
  FS.mkdir('/image');
  FS.mkdir('/runs');
  return module;
});

// Runs `call` with its output captured; returns its status and output.
function Capturing(limit, onLine, call) {
  capture = new Capture(limit, onLine);
  try {
    const status = call();
    return Object.assign({ status }, capture.Finish());
  } finally {
    capture = null;
  }
}

// tarvisk writes some 20 bytes a file; a limit only guards the page.
const kCutLimit = 1 << 20;
// d88info's view of a large image with long tracks runs to hundreds of megabytes.
const kInfoLimit = 1 << 20;

// What tarvisk leaves in its folder is what it wrote, in the order written: each
// file is renamed into place once whole, and the in-memory file system lists a
// folder in the order names arrived.
function TakeFiles(FS, folder) {
  const files = [];
  for (const name of FS.readdir(folder)) {
    if (name === '.' || name === '..') continue;
    const path = folder + '/' + name;
    files.push({ name, bytes: FS.readFile(path) });
    FS.unlink(path);
  }
  return files;
}

let runs = 0;

// The cut, then d88info's view, each sent as soon as it is done, so that the
// files are offered while d88info still works.
function Run(module, job) {
  const FS = module.FS;
  // Several files are one image joined in the order the page chose; a Blob of
  // Files reads from them as needed and copies nothing.
  const image = job.files.length === 1 ? job.files[0] : new Blob(job.files);
  // Named as the page names it (a name from the browser holds no slash), or
  // shorter for a set of many files, within what a path may hold.
  let name = job.files.map((file) => file.name).join(' + ');
  if (name.length > 200) name = job.files[0].name.slice(0, 160) + ' + ' + (job.files.length - 1);
  const path = '/image/' + name;
  FS.mount(FS.filesystems.WORKERFS, { blobs: [{ name, data: image }] }, '/image');
  const folder = '/runs/' + ++runs;
  FS.mkdir(folder);
  FS.chdir(folder);
  try {
    progress = new Progress(job.id, 'cut');
    const cut = Capturing(kCutLimit, (line) => postMessage({ type: 'line', id: job.id, line }),
      () => module.ccall('CutImage', 'number', ['string'], [path]));
    const files = TakeFiles(FS, folder);
    const zip = files.length ? fflate.zipSync(Object.fromEntries(
      files.map((file) => [file.name, file.bytes]))) : null;
    // Blobs are made here, off the page's thread: each costs it half a
    // millisecond, and a large image gives hundreds of files.
    postMessage({
      type: 'cut', id: job.id, cut,
      files: files.map((file) => ({ name: file.name, size: file.bytes.length,
        blob: new Blob([file.bytes], { type: 'application/octet-stream' }) })),
      zip: zip && new Blob([zip], { type: 'application/zip' }),
    });
    progress = new Progress(job.id, 'info');
    // From the image's folder, so that what d88info says of it names it as the
    // page does.
    FS.chdir('/image');
    const info = Capturing(kInfoLimit, null,
      () => module.ccall('ShowImage', 'number', ['string'], [name]));
    postMessage({ type: 'info', id: job.id, info });
  } finally {
    progress = null;
    blocks.Clear();
    FS.chdir('/');
    // After a run that stopped half-way the folder may still hold files: the
    // worker is then replaced, so what is left matters no more.
    try {
      FS.rmdir(folder);
    } catch (error) {}
    FS.unmount('/image');
  }
}

// Jobs run one after another, each whole, in the order they came.
let queue = ready;
onmessage = (event) => {
  const job = event.data;
  queue = queue.then((module) => {
    try {
      Run(module, job);
    } catch (error) {
      postMessage({ type: 'failed', id: job.id, message: String(error && error.message || error) });
    }
    return module;
  });
};
ready.catch((error) => {
  postMessage({ type: 'failed', id: null, message: String(error && error.message || error) });
});

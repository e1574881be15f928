// The worker: runs tarvisk and d88info over an image, one job at a time, so that
// the page stays responsive however long a run takes. Before this script come the
// zip writer (fflate), the programs' module (TarviskModule) and their WebAssembly
// in base64 (tarviskWasm), all inlined into the page at build time.
'use strict';

// Where the output of the run under way goes: bytes, as the programs write them
// (tarvisk's messages are Shift_JIS, d88info's text UTF-8; the page decodes them).
let sink = null;

// One stream's bytes, kept as lines in the order written across both streams:
// tarvisk flushes its progress before it writes an error, so that order is the
// order a console shows.
class Capture {
  constructor(onLine) {
    this.lines = [];
    this.pending = [[], []];
    this.onLine = onLine;
  }
  Put(stream, byte) {
    if (byte === null) return;
    const pending = this.pending[stream];
    pending.push(byte);
    if (byte === 10) this.EndLine(stream);
  }
  EndLine(stream) {
    const line = { stream, bytes: Uint8Array.from(this.pending[stream]) };
    this.pending[stream] = [];
    this.lines.push(line);
    if (this.onLine) this.onLine(line);
  }
  // A last line without its line end.
  Finish() {
    for (const stream of [0, 1]) if (this.pending[stream].length) this.EndLine(stream);
    return this.lines;
  }
}

// How far into the image the run under way has read, for the page's progress bar.
let progress = null;

function DecodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const ready = TarviskModule({
  wasmBinary: DecodeBase64(tarviskWasm),
  stdout: (byte) => sink && sink.Put(0, byte),
  stderr: (byte) => sink && sink.Put(1, byte),
}).then((module) => {
  const FS = module.FS;
  const WORKERFS = FS.filesystems.WORKERFS;
  // A read of the image goes through a slice of its File, so a large image is
  // never copied into memory whole. A File that can no longer be read (moved or
  // changed since it was chosen) is a read error for the programs, as a failing
  // disk is, not a crash of the run.
  const read = WORKERFS.stream_ops.read;
  WORKERFS.stream_ops.read = (stream, buffer, offset, length, position) => {
    let got;
    try {
      got = read(stream, buffer, offset, length, position);
    } catch (error) {
      throw new FS.ErrnoError(29);  // EIO
    }
    if (progress) progress.Reached(position + got, stream.node.size);
    return got;
  };
  FS.mkdir('/image');
  FS.mkdir('/runs');
  return module;
});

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

// Runs `call` with the run's output captured; returns its status and lines.
function Capturing(onLine, call) {
  sink = new Capture(onLine);
  try {
    const status = call();
    return { status, lines: sink.Finish() };
  } finally {
    sink = null;
  }
}

// One folder per run, the current directory of tarvisk: what it leaves there is
// what it wrote, in the order written, each file renamed into place once whole.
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

function Run(module, job) {
  const FS = module.FS;
  // Several files are one image joined in the order the page chose; a Blob of
  // Files reads from them as needed and copies nothing.
  const image = job.files.length === 1 ? job.files[0] : new Blob(job.files);
  const path = '/image/image.d88';
  FS.mount(FS.filesystems.WORKERFS, { blobs: [{ name: 'image.d88', data: image }] }, '/image');
  const folder = '/runs/' + ++runs;
  FS.mkdir(folder);
  FS.chdir(folder);
  try {
    progress = new Progress(job.id, 'cut');
    const cut = Capturing((line) => {
      postMessage({ type: 'line', id: job.id, line });
    }, () => module.ccall('CutImage', 'number', ['string'], [path]));
    const files = TakeFiles(FS, folder);
    progress = new Progress(job.id, 'info');
    const info = Capturing(null, () => module.ccall('ShowImage', 'number', ['string'], [path]));
    progress = null;
    const zip = files.length ? fflate.zipSync(Object.fromEntries(
      files.map((file) => [file.name, file.bytes]))) : null;
    const transfer = files.map((file) => file.bytes.buffer);
    if (zip) transfer.push(zip.buffer);
    postMessage({ type: 'done', id: job.id, cut, files, zip, info }, transfer);
  } finally {
    progress = null;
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

// The programs' reads of an image, answered by the page's thread. A worker made
// from a Blob's URL in a page opened from disk cannot read a File in WebKit (and
// so in Safari): every read of it fails there, however it is made. The page's
// own thread reads it fine, but only asynchronously. So a read of an image
// waits: the programs' run is unwound (Asyncify) while the worker asks the page
// for the blocks the read needs, and goes on once they are here; a read the
// worker's blocks already hold is answered at once, with no unwinding.
//
// Module.awaitBlocks(node, position, length, done) is the worker's: it calls
// done() once the blocks of that range are at hand (or known to be unreadable),
// at once for a node that is no image.
mergeInto(LibraryManager.library, {
  $ReadWhenHere__deps: ['$SYSCALLS', '$FS', '$Asyncify'],
  $ReadWhenHere: function(fd, iov, iovcnt, offset, pnum) {
    return Asyncify.handleSleep(function(wakeUp) {
      var stream;
      // As the system call would: an error is its errno, the count lands at pnum.
      function Read() {
        try {
          var count = SYSCALLS.doReadv(stream, iov, iovcnt, offset);
          {{{ makeSetValue('pnum', 0, 'count', 'i32') }}};
          wakeUp(0);
        } catch (error) {
          if (!(error instanceof FS.ErrnoError)) throw error;
          wakeUp(error.errno);
        }
      }
      try {
        stream = SYSCALLS.getStreamFromFD(fd);
      } catch (error) {
        if (!(error instanceof FS.ErrnoError)) throw error;
        wakeUp(error.errno);
        return;
      }
      if (!Module['awaitBlocks']) {
        Read();
        return;
      }
      var length = 0;
      for (var i = 0; i < iovcnt; i++) length += {{{ makeGetValue('iov', 'i*8 + 4', 'i32') }}};
      var position = offset === undefined ? stream.position : offset;
      Module['awaitBlocks'](stream.node, position, length, Read);
    });
  },

  fd_pread__deps: ['$ReadWhenHere'],
  fd_pread: function(fd, iov, iovcnt, {{{ defineI64Param('offset') }}}, pnum) {
    {{{ receiveI64ParamAsI32s('offset') }}}
    return ReadWhenHere(fd, iov, iovcnt, offset_high * 4294967296 + (offset_low >>> 0), pnum);
  },

  fd_read__deps: ['$ReadWhenHere'],
  fd_read: function(fd, iov, iovcnt, pnum) {
    return ReadWhenHere(fd, iov, iovcnt, undefined, pnum);
  },
});

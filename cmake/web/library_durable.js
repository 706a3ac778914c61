// fsync is where the game says a write must survive (record files, the settings database's
// commits). In the browser the files live in memory over IndexedDB, so each one starts a flush of
// the data folder to IndexedDB at once (pre.js coalesces them).
mergeInto(LibraryManager.library, {
  fd_sync: function(fd) {
    if (Module['twFlush']) Module['twFlush']();
    return 0;
  },
  __syscall_fdatasync: function(fd) {
    if (Module['twFlush']) Module['twFlush']();
    return 0;
  },
});

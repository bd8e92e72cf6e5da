// keep_loaded.c - preloaded into the sanitized test runs (tools/test-sanitized):
// dlclose leaves every library loaded. libGL closes the Mesa driver when the
// display closes; the blocks the driver still held then look leaked and are
// reported from a module LeakSanitizer can no longer name, so no suppression
// could single them out. Kept loaded, the driver's memory stays reachable
// through its globals and its own losses carry its name (lsan.supp).
int dlclose(void* a_handle) {
  (void)a_handle;
  return 0;
}

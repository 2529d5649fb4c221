/*
 * libcimwatch: calls a BMC process back when one of its configuration files
 * changes or disappears.
 *
 * The watched files are listed in /conf/InstanceLocations.txt (under the
 * system root), one per line: "NAME PATH [DELAY]" separated by white space,
 * NAME at most 63 and PATH at most 511 characters, DELAY in seconds (0 when
 * absent); lines starting with '#' or ';' and empty lines are skipped.
 *
 *   WatchHandle *w = cimn_init();
 *   cimn_listen_on_all(w, on_change);   // loads the list
 *   cimn_start_listening(w);            // a thread checks every second
 *   ...
 *   cimn_stop_listening(w);
 *   cimn_uninit(w);
 *
 * The thread ("listening_thread") looks at every listed file once a second
 * and calls the callback, on that thread, when the file's modification time
 * changed (after the entry's delay when it is 1 to 10 seconds) or when the
 * file disappeared (once; a file that comes back is a change).  While a
 * callback runs no other file is examined.  A callback must not stop or
 * release its own watcher.
 */
#ifndef CIMWATCH_H
#define CIMWATCH_H

#include <stdint.h>

#include "bmc/export.h"

/* Return codes. */
#define CIMN_OK 0
#define CIMN_NOT_FOUND 1    /* no item of that name */
#define CIMN_NO_THREAD 2    /* the thread could not be started */
#define CIMN_BAD_ARGUMENT 3 /* a missing argument, or no list loaded */
#define CIMN_FAILED 4       /* list not loaded; watcher not stopped (in time) */

#define CIMN_NAME_SIZE 64
#define CIMN_PATH_SIZE 512

/* What a callback is told besides the entry: words[4] holds the time of the
   event (the file's new modification time on a change, the current time on
   a removal); the other words are 0. */
typedef struct CimnEvent {
  int32_t words[5];
} CimnEvent;

typedef struct WatchEntry WatchEntry;

/* The callback: the entry that changed, always 0, the event. */
typedef void (*cimn_callback)(WatchEntry *entry, int reserved, CimnEvent *event);

/* One watched item, as the list file names it. */
struct WatchEntry {
  char name[CIMN_NAME_SIZE];
  char path[CIMN_PATH_SIZE]; /* the BMC path, as listed */
  int32_t mtime;             /* last modification time seen; 0 = file absent */
  int32_t delay;             /* seconds */
  cimn_callback callback;
  WatchEntry *next;
};

/* A watcher; its inside belongs to the library. */
typedef struct WatchHandle WatchHandle;

BMC_BEGIN_C

/* A new watcher with no list, not listening; NULL when out of memory. */
BMC_EXPORT WatchHandle *cimn_init(void);

/* Loads the list file, every item with this callback, in place of a list
   loaded before.  3 for a NULL handle or callback; 4 when the list cannot
   be read, names a file that cannot be examined or has a line that is too
   long (the items before that line stay loaded), or while the watcher
   listens. */
BMC_EXPORT int cimn_listen_on_all(WatchHandle *handle, cimn_callback callback);

/* Starts the thread (again, after a stop): 0, also when it already
   listens; 2 when the thread cannot be created; 4 when an earlier stop has
   not ended its thread yet. */
BMC_EXPORT int cimn_start_listening(WatchHandle *handle);

/* Stops the thread, waiting up to five seconds for it to end: 0 (also when
   it never ran), 4 when it did not end in time or when called from its own
   callback. */
BMC_EXPORT int cimn_stop_listening(WatchHandle *handle);

/* Whether the item's file changed with respect to mtime, a modification
   time the caller keeps: *changed 1 when the watcher last saw another time,
   else 0.  0; 1 for an unknown name; 3 for a NULL argument or no list. */
BMC_EXPORT int cimn_has_changed(WatchHandle *handle, const char *name, int32_t mtime, int *changed);

/* Releases the watcher and its list once no thread runs: 0, or 4 while it
   listens. */
BMC_EXPORT int cimn_uninit(WatchHandle *handle);

BMC_END_C

#ifdef __cplusplus
#include <cstddef>
static_assert(offsetof(WatchEntry, name) == 0);
static_assert(offsetof(WatchEntry, path) == 64);
static_assert(offsetof(WatchEntry, mtime) == 576);
static_assert(offsetof(WatchEntry, delay) == 580);
static_assert(offsetof(WatchEntry, callback) == 584);
static_assert(sizeof(WatchEntry) == (sizeof(void *) == 4 ? 592 : 600));
static_assert(offsetof(CimnEvent, words[4]) == 16);
#endif

#endif /* CIMWATCH_H */

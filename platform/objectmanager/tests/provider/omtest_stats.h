/*
 * Counters the test provider keeps about how the object manager drove it,
 * read by the tests through OmTest_Stats().
 */
#ifndef OMTEST_STATS_H
#define OMTEST_STATS_H

struct OmTestStats {
  int instance_factories;
  int method_factories;
  int association_factories;
  int cleanups;
  int terminating_cleanups;
};

typedef const struct OmTestStats *OmTestStatsFunction(void);

#endif /* OMTEST_STATS_H */

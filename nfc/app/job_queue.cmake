# Job queue and worker of the library's application object (paths relative to nfc/), with the log
# forms the worker writes event data in.
set(VELKA_JOB_SOURCES
  agent/log_mask.cc
  app/job_queue.cc
  app/job_worker.cc
)

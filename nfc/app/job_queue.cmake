# Job queue and worker of the library's application object (paths relative to nfc/).
set(VELKA_JOB_SOURCES
  app/job_queue.cc
  app/job_worker.cc
)

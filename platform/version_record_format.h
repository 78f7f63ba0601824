/* Layout of the version record every binary of ours carries in its ELF section .velka_version.
   Plain C so that the record can be compiled into any target, C or C++. */
#ifndef VELKA_PLATFORM_VERSION_RECORD_FORMAT_H_
#define VELKA_PLATFORM_VERSION_RECORD_FORMAT_H_

#include <stdint.h>

#define VELKA_VERSION_MAGIC "VELKAVR"
#define VELKA_VERSION_SECTION ".velka_version"

struct VelkaVersionRecord {
  char magic[8];         /* VELKA_VERSION_MAGIC and a NUL */
  uint16_t part[4];      /* most significant first, as "%d.%d.%d.%d" prints them */
  char file_version[52]; /* the FileVersion text, NUL-terminated */
};

#endif

// The core that the memory files (AbsFileMem over the caller's bytes,
// MemBuf over its own growing bytes) share: each begins with a MemFileHead
// (its table, then the size and position of its content) and keeps its own
// storage, release, read and write. The printf, seek, position and size
// words of the table are the core's.
#pragma once

#include "hubkit/abs_file.h"

struct MemFileHead {
    AbsFile file;  // first: a head pointer is its file pointer
    int len = 0;   // bytes of content
    int pos = 0;   // the position, 0 to len
};

// Fills the table of a file beginning with head: obj, the file's own
// release, read and write, and the core's printf, seek, position and size.
void MemFile_init(MemFileHead *head, void *obj, void (*release)(AbsFile *),
                  int (*read)(AbsFile *, void *, int), int (*write)(AbsFile *, const void *, int));

// The read word over the content bytes: up to max bytes from the position,
// which moves on; 0 at the end,
// HK_ERR_BAD_ARG for a negative max or a null buf.
int MemFile_read(MemFileHead *head, const char *bytes, void *buf, int max);

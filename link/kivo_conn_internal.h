// Inner pieces of the connection base, shared with its tests.
#pragma once

// Handler of the phone's "RING" lines: traces the incoming call; 0.
int KivoConn_ringEvent(void *context, const char *line);

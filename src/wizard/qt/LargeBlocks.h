// How this process takes memory for the window's large texts.
#pragma once

namespace wizard {

// A preview of a hundred thousand contacts is a document of tens of megabytes that grows a
// part at a time. glibc serves blocks below a threshold that it raises as the program runs
// (up to 32 MB) from its heap, where growing a block copies it whole and touches every new
// page at once: a turn of the event loop of 50 ms and more, several times per preview.
// From here on, blocks of a megabyte and more are mapped on their own and grow by
// remapping. Call before the window is made.
void MapLargeBlocks();

} // namespace wizard

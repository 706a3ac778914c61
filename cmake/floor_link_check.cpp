// Linked with the whole of one floor's library and only the floors beneath it: a call from that floor
// into one above it has no definition here, and the link fails.
int main() { return 0; }

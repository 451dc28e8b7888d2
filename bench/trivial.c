// corvana-trivial: starts and ends, linked statically; what a headless run
// costs at the least.
int main(void) { return 0; }

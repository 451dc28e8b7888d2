int main() { return 0; }  // (the host entry point comes with the emulated PC)

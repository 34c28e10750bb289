// Nothing runs: the link of the whole library is the check.
int main() { return 0; }

// Command-line runner for Squirrel scripts: kestro-sq FILE.nut
int main() { return 0; }

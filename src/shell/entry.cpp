// Program entry; replaced by the real entry and frame loop.
int engine_main(int, char**) { return 0; }

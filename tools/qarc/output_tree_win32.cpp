// output_tree_win32.cpp — the output tree through handles (placeholder until the Windows port).
#ifdef _WIN32
#endif

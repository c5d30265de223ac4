// Compiles the tests' precompiled Qt headers (tests/CMakeLists.txt).

# The sanitizer build: every target (the tests' GoogleTest too) under AddressSanitizer and
# UndefinedBehaviorSanitizer with libstdc++'s assertions; any report ends the program.
option(ZHID_SANITIZE "Build with AddressSanitizer, UBSan and libstdc++ assertions" OFF)
option(ZHID_FUZZ "Build the libFuzzer target (clang)" OFF)

if(ZHID_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# Coverage for the fuzzer's guidance, on the code it drives.
function(zhid_fuzz_coverage target)
  if(ZHID_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

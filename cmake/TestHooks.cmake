# Test hooks let the environment point the agent at other servers and hurry its timers. Only the
# presets that build the tests turn them on; a build people run as the product refuses them.
function(lumetra_check_test_hooks hooks demo build_type)
  if(hooks AND (demo OR build_type MATCHES "^(Release|MinSizeRel)$"))
    message(FATAL_ERROR "LUMETRA_TEST_HOOKS is for test builds only, not for a release or demo "
      "build (build type \"${build_type}\", demo ${demo})")
  endif()
endfunction()

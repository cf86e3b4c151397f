# Tokens, passwords and updates travel to the API, account and update servers: in the clear only
# to this machine (the demo and the tests). A loopback host is 127.x.x.x, [::1] or localhost.
function(lumetra_check_server_url name value)
  if(NOT value MATCHES "^https://[^/]"
      AND NOT value MATCHES "^https?://(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|\\[::1\\]|localhost)(:[0-9]+)?(/|$)")
    message(FATAL_ERROR "${name} is \"${value}\": it must be an https:// address "
      "(plain http:// only to a loopback host)")
  endif()
endfunction()

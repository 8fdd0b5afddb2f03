# Makes the throw-away certificate authorities of the service tests in OUT: a test root that the
# test build of the service library trusts, and a stranger root that it must not trust, each
# with a certificate for the loopback test service. Run with -DOPENSSL=... -DOUT=...

function(run)
  execute_process(COMMAND ${OPENSSL} ${ARGN} RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "openssl ${ARGN} failed: ${err}")
  endif()
endfunction()

file(MAKE_DIRECTORY ${OUT})
file(WRITE ${OUT}/service.ext
  "basicConstraints = critical, CA:FALSE\n"
  "keyUsage = critical, digitalSignature\n"
  "extendedKeyUsage = serverAuth\n"
  "subjectAltName = DNS:service.ludara.test, IP:127.0.0.1\n")

foreach(root test stranger)
  run(req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650
      -subj "/CN=Ludara ${root} root" -keyout ${OUT}/${root}_root.key -out ${OUT}/${root}_root.pem
      -addext "basicConstraints=critical,CA:TRUE"
      -addext "keyUsage=critical,keyCertSign,cRLSign")
  run(req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes
      -subj "/CN=service.ludara.test" -keyout ${OUT}/${root}_service.key
      -out ${OUT}/${root}_service.csr)
  run(x509 -req -in ${OUT}/${root}_service.csr -CA ${OUT}/${root}_root.pem
      -CAkey ${OUT}/${root}_root.key -set_serial 2 -days 3650 -extfile ${OUT}/service.ext
      -out ${OUT}/${root}_service.pem)
endforeach()

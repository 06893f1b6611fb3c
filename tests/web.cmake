# The WebAssembly module and the page, when emscripten and Node are there:
# the module is built into the build tree first (scripts/build-web.sh), then
# compared with this build's command line in Node. Without them the web
# tests are left out.
find_program(KELVARO_EMCMAKE emcmake)
find_program(KELVARO_NODE node)
if(NOT KELVARO_EMCMAKE OR NOT KELVARO_NODE)
  message(STATUS "WebAssembly tests left out: emcmake or node not found")
  return()
endif()

set(kelvaro_web_dist ${PROJECT_BINARY_DIR}/web/dist)
add_test(NAME web_build
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-web.sh ${PROJECT_BINARY_DIR}/web ${kelvaro_web_dist})
set_tests_properties(web_build PROPERTIES
  FIXTURES_SETUP kelvaro_web LABELS "web;no-sanitizer" TIMEOUT 900 COST 65)

set(web_test_environment
  "KELVARO_WEB_DIST=${kelvaro_web_dist}"
  "KELVARO_CLI=$<TARGET_FILE:kelvaro-cli>"
  "KELVARO_SHARED_CACHE=${PROJECT_BINARY_DIR}/test-cache")
add_test(NAME web_node
  COMMAND ${KELVARO_NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/web/module.test.mjs)
set_tests_properties(web_node PROPERTIES
  FIXTURES_REQUIRED "kelvaro_web;kelvaro_accel_cache" LABELS "web;no-sanitizer"
  ENVIRONMENT "${web_test_environment}" TIMEOUT 900 COST 45)

# The package kelvaro-web, when the build makes it (KELVARO_WEB_PACKAGE):
# made alone and its contents listed.
if(KELVARO_WEB_PACKAGE)
  set(web_package_work ${CMAKE_CURRENT_BINARY_DIR}/web-package)
  add_test(NAME web_package
    COMMAND bash -euo pipefail -c "rm -rf \"$1\" && mkdir -p \"$1\" && cd \"$1\" && \
\"$2\" --config \"$3\" -G DEB -D 'CPACK_COMPONENTS_ALL=web;deb-doc-kelvaro-web' >/dev/null && \
dpkg-deb -c kelvaro-web_*_all.deb > contents && \
for f in index.html editor.js style.css kelvaro.js kelvaro.mjs kelvaro.wasm worker.js; do \
grep -q \" ./usr/share/kelvaro/web/$f$\" contents || { echo \"no $f\"; exit 1; }; done"
      bash ${web_package_work} ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR}/CPackConfig.cmake)
  set_tests_properties(web_package PROPERTIES LABELS "web;no-sanitizer" TIMEOUT 300)
endif()

# The page in Debian's Chromium, driven by puppeteer-core from the committed
# package-lock.json (npm ci) and never with a browser of its own.
find_program(KELVARO_CHROMIUM chromium)
find_program(KELVARO_NPM npm)
if(NOT KELVARO_CHROMIUM OR NOT KELVARO_NPM)
  message(STATUS "The page's browser test left out: chromium or npm not found")
  return()
endif()
add_test(NAME web_npm_ci
  COMMAND ${KELVARO_NPM} ci --no-audit --no-fund --prefix ${CMAKE_CURRENT_SOURCE_DIR}/web)
set_tests_properties(web_npm_ci PROPERTIES
  FIXTURES_SETUP kelvaro_web_npm LABELS "web;no-sanitizer" TIMEOUT 600 COST 50)
add_test(NAME web_page
  COMMAND ${KELVARO_NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/web/page.test.mjs)
set_tests_properties(web_page PROPERTIES
  FIXTURES_REQUIRED "kelvaro_web;kelvaro_web_npm;kelvaro_accel_cache" LABELS "web;no-sanitizer"
  ENVIRONMENT "${web_test_environment};KELVARO_CHROMIUM=${KELVARO_CHROMIUM};KELVARO_WEB_ARTEFACTS=${PROJECT_BINARY_DIR}/web"
  TIMEOUT 900 COST 50)

# The build with threads, on its page served cross-origin isolated.
set(kelvaro_web_threads_dist ${PROJECT_BINARY_DIR}/web-threads/dist)
add_test(NAME web_threads_build
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-web.sh ${PROJECT_BINARY_DIR}/web-threads
          ${kelvaro_web_threads_dist} -DKELVARO_WEB_THREADS=ON)
set_tests_properties(web_threads_build PROPERTIES
  FIXTURES_SETUP kelvaro_web_threads LABELS "web;no-sanitizer" TIMEOUT 900 COST 60)
add_test(NAME web_threads_page
  COMMAND ${KELVARO_NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/web/threads.test.mjs)
set_tests_properties(web_threads_page PROPERTIES
  FIXTURES_REQUIRED "kelvaro_web_threads;kelvaro_web_npm;kelvaro_accel_cache" LABELS "web;no-sanitizer"
  ENVIRONMENT "${web_test_environment};KELVARO_CHROMIUM=${KELVARO_CHROMIUM};KELVARO_WEB_THREADS_DIST=${kelvaro_web_threads_dist}"
  TIMEOUT 900 COST 40)

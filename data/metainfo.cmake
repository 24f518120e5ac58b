# Writes the AppStream metainfo from melliwax.metainfo.xml.in: the homepage from the website base
# URL and the screenshots, which are published beside the version manifest, from the static files
# base URL (each left out while its URL is empty).
# In a build: include() it and call melliwax_write_metainfo(OUTPUT). As a script, for checking a
# metainfo of other settings: cmake -DOUTPUT=... -DMELLIWAX_APPLICATION_ID=... -DPROJECT_VERSION=...
#   [-DMELLIWAX_WEBSITE_URL=...] [-DMELLIWAX_STATIC_URL=...] -P metainfo.cmake
set(MELLIWAX_METAINFO_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/melliwax.metainfo.xml.in)

function(melliwax_write_metainfo output)
  set(MELLIWAX_METAINFO_URLS "")
  if(MELLIWAX_WEBSITE_URL)
    string(APPEND MELLIWAX_METAINFO_URLS "  <url type=\"homepage\">${MELLIWAX_WEBSITE_URL}</url>\n")
  endif()
  if(MELLIWAX_STATIC_URL)
    string(APPEND MELLIWAX_METAINFO_URLS "  <screenshots>\n")
    set(type " type=\"default\"")
    foreach(shot IN ITEMS "timer_page_light_en|The timer page" "focus-running|A focus interval running"
                          "timer_sheet_dark_en|The timer settings in the dark theme")
      string(REPLACE "|" ";" shot "${shot}")
      list(GET shot 0 file)
      list(GET shot 1 caption)
      string(APPEND MELLIWAX_METAINFO_URLS
             "    <screenshot${type}>\n"
             "      <image>${MELLIWAX_STATIC_URL}/apps/melliwax/screenshots/${file}.png</image>\n"
             "      <caption>${caption}</caption>\n"
             "    </screenshot>\n")
      set(type "")
    endforeach()
    string(APPEND MELLIWAX_METAINFO_URLS "  </screenshots>\n")
  endif()
  configure_file(${MELLIWAX_METAINFO_TEMPLATE} ${output} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  melliwax_write_metainfo(${OUTPUT})
endif()

# Run after JUCE writes the LV2 manifest (cmake -DTTL=<dsp.ttl> -P DropEmptyMailbox.cmake).
# JUCE writes the company e-mail even when there is none, as "foaf:mbox <>", which LV2 tools
# resolve to the manifest file itself: the empty property is left out.
file(READ "${TTL}" text)
string(REGEX REPLACE "[\t ]*foaf:mbox <> ;\n" "" text "${text}")
file(WRITE "${TTL}" "${text}")

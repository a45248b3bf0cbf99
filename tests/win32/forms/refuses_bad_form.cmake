# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the window-table generator on broken forms: each must fail, name its fault and leave
# no table behind.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(cases
  "no-geometry|<ui><widget class=\"QWidget\" name=\"F\"><property name=\"geometry\"><rect><x>0</x><y>0</y><width>9</width><height>9</height></rect></property><widget class=\"TLabel\" name=\"L\"/></widget></ui>|L has no geometry"
  "bad-alignment|<ui><widget class=\"QWidget\" name=\"F\"><property name=\"geometry\"><rect><x>0</x><y>0</y><width>9</width><height>9</height></rect></property><widget class=\"TLabel\" name=\"L\"><property name=\"geometry\"><rect><x>0</x><y>0</y><width>9</width><height>9</height></rect></property><property name=\"alignment\"><set>Qt::AlignJustify</set></property></widget></widget></ui>|unknown alignment Qt::AlignJustify"
  "bad-tabstop|<ui><widget class=\"QWidget\" name=\"F\"><property name=\"geometry\"><rect><x>0</x><y>0</y><width>9</width><height>9</height></rect></property></widget><tabstops><tabstop>Nowhere</tabstop></tabstops></ui>|tab stop Nowhere names no control"
  "not-xml|<ui><widget|bad-form.ui")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 text)
  list(GET fields 2 expected)
  file(WRITE ${WORK}/bad-form.ui "${text}")
  execute_process(COMMAND python3 ${GENERATOR} ${WORK}/${name}.h ${WORK}/bad-form.ui
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${name}: the generator accepted a broken form")
  endif()
  string(FIND "${err}" "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${name}: the message \"${err}\" does not say \"${expected}\"")
  endif()
  if(EXISTS ${WORK}/${name}.h)
    message(FATAL_ERROR "${name}: a table was written for a broken form")
  endif()
endforeach()

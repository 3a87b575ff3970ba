extern "C" int plugin_import_answer();

extern "C" int importing_plugin_answer() { return plugin_import_answer(); }

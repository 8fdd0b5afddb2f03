# Sourced by the scripts that put nginx (Debian's) in front of ludara-service processes.
# start_front WORK_FOLDER CERT KEY FRONT_PORT WORKERS BACK_PORT...: nginx ends TLS for the
# clients on FRONT_PORT with CERT and KEY and spreads their calls over the processes on
# BACK_PORT..., reaching each over TLS and checking its certificate against CERT; it sets
# FRONT_PID (the master) and FRONT_FOLDER. The caller stops it with the rest.
start_front() {
  local work=$1 cert=$2 key=$3 front=$4 workers=$5
  shift 5
  local servers="" back
  for back in "$@"; do servers+="server 127.0.0.1:$back; "; done
  FRONT_FOLDER=$work/nginx
  mkdir -p "$FRONT_FOLDER"
  {
    [ "$(id -u)" -eq 0 ] && echo "user root;"
    cat <<CONF
worker_processes $workers;
pid $FRONT_FOLDER/nginx.pid;
error_log $FRONT_FOLDER/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $FRONT_FOLDER/body;
  proxy_temp_path $FRONT_FOLDER/proxy;
  # What the front guards before a call reaches a process: slow heads and bodies, bodies
  # over the service's limit, idle connections (the application opens one per call).
  client_header_timeout 10s;
  client_body_timeout 10s;
  client_max_body_size 2m;
  keepalive_timeout 0;
  upstream ludara { $servers}
  server {
    listen 127.0.0.1:$front ssl;
    ssl_certificate $cert;
    ssl_certificate_key $key;
    ssl_session_tickets off;
    location / {
      proxy_pass https://ludara;
      proxy_ssl_trusted_certificate $cert;
      proxy_ssl_verify on;
      proxy_ssl_name 127.0.0.1;
      proxy_ssl_session_reuse on;
      # The client's address, set here: whatever the client sent in its place is dropped.
      proxy_set_header X-Forwarded-For \$remote_addr;
      proxy_set_header Host \$host;
    }
  }
}
CONF
  } >"$FRONT_FOLDER/nginx.conf"
  /usr/sbin/nginx -p "$FRONT_FOLDER" -c "$FRONT_FOLDER/nginx.conf" -g 'daemon off;' 2>>"$FRONT_FOLDER/error.log" &
  FRONT_PID=$!
  for _ in $(seq 100); do
    curl -s -o /dev/null --cacert "$cert" "https://127.0.0.1:$front/download" && return 0
    sleep 0.1
  done
  echo "nginx did not start on port $front" >&2
  return 1
}

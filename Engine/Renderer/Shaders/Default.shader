name "Hidden/System/Default"
render_mode forward

params
{

}

pass
{
    tags
    {
    }

    varying
    {
        vec3 a_position : POSITION;
        vec4 a_weight   : BLENDWEIGHT;
        vec4 a_indices  : BLENDINDICES;
    }

    vertex
    {
        $input a_position, a_weight, a_indices
        #include "common.sh"

        void main()
        {
            if (u_skinned.x == 1.0)
            {
                vec4 world = mul(u_model[0], mul(skinMatrix(a_indices, a_weight), vec4(a_position, 1.0)));
                gl_Position = mul(u_viewProj, world);
            }
            else
            {
                gl_Position = mul(u_modelViewProj, vec4(a_position, 1.0));
            }
        }
    }

    fragment
    {
        #include "common.sh"

        void main()
        {
            gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);
        }
    }
}
